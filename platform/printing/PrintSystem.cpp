#include "platform/printing/PrintSystem.h"

#include "platform/printing/CupsPrintSystem.h"

namespace platform {
namespace {

PrintSystem* g_printSystem = nullptr;

}  // namespace

PrintSystem& printSystem()
{
    static CupsPrintSystem cups;
    return g_printSystem ? *g_printSystem : cups;
}

void setPrintSystem(PrintSystem* system)
{
    g_printSystem = system;
}

}  // namespace platform
