#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace engine {

// The key filter of a masked field. Each mask character makes one position: "&" a letter
// or digit, "A" a letter, "-" the dash, "0" a digit, " " a blank, "{...}" one of the braced
// characters, anything else a position that accepts nothing. The picture is what an empty
// field shows: the mask's literal characters with blanks where input goes.
//
// A position holds one whole character (a letter with its vowel signs and marks, a surrogate
// pair), so positions count characters, not UTF-16 units; the carets and selections of Edit
// are the widget's, in units.
class KeyFilter {
public:
    static constexpr int kMaxItems = 50;

    struct MaskItem {
        // "&", "A", "D", "N", "S", " " or "X".
        QChar kind = u'X';
        QString set;
        // Whether the position takes this one whole character.
        bool Matches(QStringView character) const;
        bool Matches(QChar c) const { return Matches(QStringView(&c, 1)); }
    };

    KeyFilter(const QString& mask, const QString& picture);

    // Every character at a position the mask has matches it; characters beyond the mask
    // are not tested.
    bool IsAllowed(const QString& text) const;
    // Called once the typed character stands at position `position` of `text`. A character
    // typed on a dash or blank position that belongs to the next position moves there, the
    // literal put back; `caret` (the typed position on entry) ends after it, at most
    // count - 1. False, nothing changed, when the character fits neither position.
    bool FilterKey(QString& text, int position, int count, int& caret) const;

    int ItemCount() const { return int(items_.size()); }
    // The position's item; one of kind "X" past the mask.
    const MaskItem& Item(int i) const;
    const QString& Picture() const { return picture_; }
    // The picture's character at position `i`, a blank past its end.
    QString PictureAt(int i) const;

    // The masked edit's text and selection while a key is handled.
    struct Edit {
        QString text;
        int selStart = 0;
        int selEnd = 0;
        int caret = 0;
        // The position the last typed character went to, while the caret stays where that
        // left it; -1 when unknown (the character before the caret is taken then).
        int typed = -1;
        // The character refused last and the keys refused with it; empty once one is taken.
        QString refused;
    };
    // At most the mask's count of whole characters of `text`.
    QString Cut(const QString& text) const;
    // An empty text shows the picture; a longer text is cut to the mask and a shorter one
    // padded from the picture.
    QString Normalized(const QString& text) const;
    // Each whole character of `typed` in turn replaces the one at the selection start when
    // the filter takes it; one that makes a single character with the last one typed (a
    // vowel sign, a combining mark, a skin tone) joins it, when its position takes the two.
    // One that makes a single character with the one refused last is refused with it, and
    // one that would fuse two positions into one character is refused.
    void Type(Edit& edit, QStringView typed) const;
    void Type(Edit& edit, QChar c) const { Type(edit, QStringView(&c, 1)); }
    // Backspace: a selection goes back to the picture and the caret to its start; without
    // one, the character before the caret does, and the caret steps back to it.
    void Backspace(Edit& edit) const;
    // Delete: the selection, or the character at the caret, goes back to the picture; the
    // caret stays at the selection start.
    void Delete(Edit& edit) const;

private:
    // The text's characters, one a position, cut to the mask and padded from the picture.
    QStringList Positions(const QString& text) const;
    bool FilterKey(QStringList& positions, int position, int count, int& caret) const;
    // One whole character typed; false when it was refused.
    bool TypeCharacter(Edit& edit, QStringView character) const;
    // The characters that units [from, to) of the edit's text touch go back to the picture;
    // the caret lands where the first of them starts.
    void RestorePicture(Edit& edit, int from, int to) const;

    std::vector<MaskItem> items_;
    QString picture_;
    QStringList pictureCharacters_;
};

}  // namespace engine
