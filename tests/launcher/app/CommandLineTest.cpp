/*
 * Checks how QmCommandLineInfo turns an argument list into a language, flags, a serial-number
 * location, a mode, coded fields, a pass-through text and a shell command with its file name. Each
 * Case row starts from defaults that mean "nothing parsed" and overrides only what its argv should
 * change. The parameterized test parses every row into a fresh FieldList and compares every
 * result, so a row that leaves a member out also asserts that the member keeps its default. Two
 * plain tests cover the command-word table and parsing without a field list.
 */
#include "launcher/app/QmCommandLineInfo.h"

#include "regengine/core/FieldList.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace engine;
using namespace launcher;

namespace {

struct Case {
    const char* name;
    std::vector<const char*> argv = {};
    const char* language = "???";
    const char* flags = "";
    const char* location = "";
    int mode = -1;
    // Keyed by the code as text, so the comparison does not depend on the order in which the
    // parser added the fields.
    std::map<std::string, std::string> fields = {};
    const char* passThrough = "";
    CommandLineInfo::ShellCommand shell = CommandLineInfo::ShellCommand::FileNew;
    const char* fileName = "";
};

// Cases print as their names.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Converts from UTF-8, so the rows holding Thai, emoji, U+0150 or full-width letters reach the
// parser as those characters and not as separate bytes.
QStringList toArguments(const std::vector<const char*>& argv)
{
    QStringList args;
    for (const char* a : argv)
        args << QString::fromUtf8(a);
    return args;
}

using Shell = CommandLineInfo::ShellCommand;

class LauncherCommandLine : public ::testing::TestWithParam<Case> {};

// A field list is given here, so field arguments become fields and pass-through text. Without one
// they go to the file name, as the last test shows.
TEST_P(LauncherCommandLine, Parses)
{
    const Case& c = GetParam();
    FieldList fields;
    QmCommandLineInfo info(&fields);
    info.ParseCommandLine(toArguments(c.argv));

    EXPECT_EQ(info.GetLanguage().GetString(), QString::fromLatin1(c.language));
    EXPECT_EQ(info.GetFlags(), QString::fromUtf8(c.flags));
    EXPECT_EQ(info.GetSerialNumberLocation(), QString::fromUtf8(c.location));
    EXPECT_EQ(info.GetMode(), c.mode);
    // Any two fields with the same code would leave only the later value here, so a duplicate
    // could not show up as an extra entry.
    std::map<std::string, std::string> got;
    for (const auto& field : fields)
        got[FieldCodeToString(field->GetCode()).toStdString()] = field->GetValue().toStdString();
    EXPECT_EQ(got, c.fields);
    EXPECT_EQ(info.GetPassThrough(), QString::fromUtf8(c.passThrough));
    EXPECT_EQ(info.GetShellCommand(), c.shell);
    EXPECT_EQ(info.GetFileName(), QString::fromUtf8(c.fileName));
}

// The location after a leading '=' holds its own marker; its pass-through argument repeats
// the marker, and only 255 characters of an argument are read.
const std::string kLongLocationArgument = "=SSI_SN_LOCATION=" + std::string(224, 'a');
// The expected location is one 'a' shorter than the value after the argument's leading '='.
const std::string kLongLocation = "SSI_SN_LOCATION=" + std::string(223, 'a');
const std::string kLongLocationPassThrough = " /SSI_SN_LOCATION=\"" + kLongLocation + '"';

// Returns n copies of text joined together; n of zero or less gives an empty string.
std::string repeated(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// "NOTE=", a Thai letter and 200 emoji: 255 units would end inside the 125th emoji's pair.
const std::string kThai = "\u0e01";
const std::string kLongThaiArgument = "NOTE=" + kThai + repeated("\U0001F600", 200);
// Worked count: "NOTE=" is 5 UTF-16 units, the Thai letter 1 and each emoji 2. 5 + 1 + 124 × 2 =
// 254, so the 255th unit is the first half of the 125th pair, and the value keeps 124 emoji.
const std::string kCutThaiValue = kThai + repeated("\U0001F600", 124);
const std::string kCutThaiPassThrough = "/NOTE=\"" + kCutThaiValue + '"';

// A row whose code is refused expects no field and no pass-through for that argument. Where a
// valid field follows it, as in code_holding_a_tab_refused, the row also shows that parsing goes
// on past the refusal.
const Case kCases[] = {
    {.name = "nothing", .argv = {}},
    {.name = "language_letters_only", .argv = {"language=fr1"}, .language = "fr"},
    {.name = "language_switch_three_letters", .argv = {"/language=DEU"}, .language = "DEU"},
    {.name = "field", .argv = {"MODL=abc"}, .fields = {{"MODL", "abc"}}, .passThrough = "/MODL=\"abc\""},
    {.name = "quote_in_value_escaped_in_pass_through",
     .argv = {"/MODL=say \"hi\""},
     .fields = {{"MODL", "say \"hi\""}},
     .passThrough = "/MODL=\"say \\\"hi\\\"\""},
    {.name = "backslash_in_value_escaped_in_pass_through",
     .argv = {"-PATH=C:\\dir\\"},
     .fields = {{"PATH", "C:\\dir\\"}},
     .passThrough = "/PATH=\"C:\\\\dir\\\\\""},
    {.name = "two_fields_joined_by_a_blank",
     .argv = {"AAAA=1", "BBBB=2"},
     .fields = {{"AAAA", "1"}, {"BBBB", "2"}},
     .passThrough = "/AAAA=\"1\" /BBBB=\"2\""},
    {.name = "product_code_refused", .argv = {"PROD=1234"}},
    {.name = "any_field_holding_prod_refused", .argv = {"NAME=PRODUCT"}},
    // A code is four bytes: these would narrow to "PROD" past the guard.
    {.name = "code_with_u0150_narrowing_to_prod_refused", .argv = {"\u0150ROD=x"}},
    {.name = "fullwidth_code_narrowing_to_prod_refused", .argv = {"\uff50\uff52\uff4f\uff44=x"}},
    {.name = "code_above_u00ff_refused",
     .argv = {"MOD\u0141=x", "MODL=y"},
     .fields = {{"MODL", "y"}},
     .passThrough = "/MODL=\"y\""},
    // A control character or ':' in a code would split the record where the code is written.
    {.name = "code_holding_a_tab_refused",
     .argv = {"/A\tBC=x", "MODL=y"},
     .fields = {{"MODL", "y"}},
     .passThrough = "/MODL=\"y\""},
    {.name = "code_holding_a_colon_refused", .argv = {"A:BC=x"}},
    {.name = "code_holding_a_line_feed_refused", .argv = {"AB\nC=x"}},
    {.name = "code_holding_a_c1_control_refused", .argv = {"AB\u0085C=x"}},
    // A registration-file line beginning so reads as a section's end or as a comment.
    {.name = "code_beginning_with_a_section_mark_refused", .argv = {">End=x"}},
    {.name = "code_beginning_with_a_comment_mark_refused", .argv = {"#ABC=x"}},
    // The code goes bare into the pass-through text among quoted values; the reminder's start
    // reads a blank as the end of an item, '"' as a quote and two backslashes as one.
    {.name = "code_holding_a_double_quote_refused",
     .argv = {"A\"BC=x", "MODL=a b"},
     .fields = {{"MODL", "a b"}},
     .passThrough = "/MODL=\"a b\""},
    {.name = "code_holding_a_blank_refused", .argv = {"/A BC=x"}},
    {.name = "code_beginning_with_a_no_break_space_refused", .argv = {"\u00a0ABC=x"}},
    {.name = "code_holding_two_backslashes_refused", .argv = {"A\\\\B=x"}},
    {.name = "code_holding_a_backslash_kept",
     .argv = {"A\\BC=x"},
     .fields = {{"A\\BC", "x"}},
     .passThrough = "/A\\BC=\"x\""},
    {.name = "latin1_code_kept",
     .argv = {"\u00c4BCD=1"},
     .fields = {{"\u00c4BCD", "1"}},
     .passThrough = "/\u00c4BCD=\"1\""},
    {.name = "remind_lower", .argv = {"remind"}, .mode = 0},
    {.name = "remind_upper_switch", .argv = {"/REMIND"}, .mode = 0},
    {.name = "remind_mixed", .argv = {"-Remind"}, .mode = 0},
    {.name = "last_command_word_wins", .argv = {"/remind", "/uninstall"}, .mode = 1},
    {.name = "regstatus", .argv = {"regstatus"}, .mode = 2},
    {.name = "flags_then_field_in_one_argument",
     .argv = {"/FLAGS=abc/MODL=xyz"},
     .flags = "abc",
     .fields = {{"MODL", "xyz"}},
     .passThrough = "/MODL=\"xyz\""},
    {.name = "flags_only_from_the_first_item",
     .argv = {"/MODL=a/FLAGS=b"},
     .fields = {{"MODL", "a"}},
     .passThrough = "/MODL=\"a\""},
    {.name = "value_holding_a_slash_is_not_split",
     .argv = {"MODL=a/b"},
     .fields = {{"MODL", "a/b"}},
     .passThrough = "/MODL=\"a/b\""},
    {.name = "url_value_is_not_split",
     .argv = {"HOME=http://www.ovex.example/x"},
     .fields = {{"HOME", "http://www.ovex.example/x"}},
     .passThrough = "/HOME=\"http://www.ovex.example/x\""},
    {.name = "value_followed_by_a_command_word",
     .argv = {"MODL=a/remind"},
     .mode = 0,
     .fields = {{"MODL", "a"}},
     .passThrough = "/MODL=\"a\""},
    {.name = "serial_number_location_path_kept_whole",
     .argv = {"/SSI_SN_LOCATION=/var/lib/serial"},
     .location = "/var/lib/serial",
     .passThrough = " /SSI_SN_LOCATION=\"/var/lib/serial\""},
    {.name = "serial_number_location_from_its_own_item",
     .argv = {"MODL=m/SSI_SN_LOCATION=x"},
     .location = "x",
     .fields = {{"MODL", "m"}},
     .passThrough = "/MODL=\"m\" /SSI_SN_LOCATION=\"x\""},
    // Only 255 characters are read; the cut keeps the emoji after Thai letters whole.
    {.name = "value_cut_between_whole_characters",
     .argv = {kLongThaiArgument.c_str()},
     .fields = {{"NOTE", kCutThaiValue}},
     .passThrough = kCutThaiPassThrough.c_str()},
    {.name = "serial_number_location_cut_to_what_its_pass_through_carries",
     .argv = {kLongLocationArgument.c_str()},
     .location = kLongLocation.c_str(),
     .passThrough = kLongLocationPassThrough.c_str()},
    {.name = "document_for_the_framework", .argv = {"form.dat"}, .shell = Shell::FileOpen, .fileName = "form.dat"},
    {.name = "print_switch_for_the_framework",
     .argv = {"/p", "form.dat", "MODL=x"},
     .fields = {{"MODL", "x"}},
     .passThrough = "/MODL=\"x\"",
     .shell = Shell::FilePrint,
     .fileName = "form.dat"},
};

// Each instance is named after Case::name, so names must be unique and made only of letters,
// digits and underscores, which gtest accepts in test names.
INSTANTIATE_TEST_SUITE_P(Table, LauncherCommandLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// "UnInstall" gives 1, the same mode the /uninstall row expects. A word that was never added gives
// -1, and once "Other" is added it matches "OTHER" regardless of case.
TEST(LauncherCommandLineWords, AddedWordsMatchWithoutRegardToCase)
{
    QmCommandLineInfo info(nullptr);
    EXPECT_EQ(info.FindCommandWord(QStringLiteral("UnInstall")), 1);
    EXPECT_EQ(info.FindCommandWord(QStringLiteral("other")), -1);
    info.AddCommandWord(QStringLiteral("Other"), 7);
    EXPECT_EQ(info.FindCommandWord(QStringLiteral("OTHER")), 7);
}

// With a null fields target, a field-shaped argument is not split: the pass-through text stays
// empty and the whole argument becomes the file name.
TEST(LauncherCommandLineWords, WithoutAFieldsTargetFieldArgumentsGoToTheFramework)
{
    QmCommandLineInfo info(nullptr);
    info.ParseCommandLine({QStringLiteral("MODL=abc")});
    EXPECT_TRUE(info.GetPassThrough().isEmpty());
    EXPECT_EQ(info.GetFileName(), QStringLiteral("MODL=abc"));
}

}  // namespace
