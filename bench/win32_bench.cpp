// The plug-in's cost per event on the real Win32 API, beside the bare
// window-system calls that each event must make, in one run. Prints a table
// and one summary line:
//   bench: worst plugin/bare ratio R over N cases; dll SIZE bytes, IMPORTS imports
#include "bench_cases.h"
#include "win32/pe_tables.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char kPluginFile[] = PLUGIN_FILE_NAME;
const int kRounds = 61;

double Now()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

HWND MakeWindow(const char* className)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
        windowClass.hInstance, nullptr);
}

// The queue is emptied between batches, outside the timing, so that every
// batch posts into the same empty queue.
void Drain(HWND window)
{
    MSG msg;
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) { }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Nanoseconds per event of one batch.
template <class Batch>
double TimeBatch(Batch batch, HWND key, int events)
{
    double start = Now();
    for (int i = 0; i < events; ++i)
        batch();
    double elapsed = Now() - start;
    Drain(key);
    return elapsed * 1e9 / events;
}

// The number of functions the DLL imports, or -1 when its table cannot be read.
int CountImports(HMODULE module)
{
    int count = 0;
    std::string problem = ForEachImport(module, [&](const ImportedFunction&) { ++count; });
    if (!problem.empty()) {
        std::fprintf(stderr, "bench: cannot read the imports of %s: %s\n", kPluginFile, problem.c_str());
        return -1;
    }
    return count;
}

unsigned long FileSize(HMODULE module)
{
    char path[MAX_PATH];
    GetModuleFileNameA(module, path, sizeof path);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &attributes))
        return 0;
    return attributes.nFileSizeLow;
}

}

int main()
{
    HMODULE module = LoadLibraryA(kPluginFile);
    if (!module) {
        std::fprintf(stderr, "bench: cannot load %s\n", kPluginFile);
        return 1;
    }
    PluginCalls plugin;
    plugin.HandleKey = reinterpret_cast<HandleKeyFunction>(reinterpret_cast<void*>(GetProcAddress(module, "HandleKey")));
    plugin.AreYouInFocus =
        reinterpret_cast<AreYouInFocusFunction>(reinterpret_cast<void*>(GetProcAddress(module, "AreYouInFocus")));
    if (!plugin.HandleKey || !plugin.AreYouInFocus) {
        std::fprintf(stderr, "bench: %s lacks HandleKey or AreYouInFocus\n", kPluginFile);
        return 1;
    }
    MakeWindow(kFocusWindowClass);
    HWND key = MakeWindow(kKeyWindowClass);
    HWND other = MakeWindow(kBenchOtherClass);

    std::printf("Win32: ns per event, median of %d rounds\n", kRounds);
    std::printf("%-18s %8s %12s %12s %8s\n", "case", "events", "plugin", "bare", "ratio");
    double worst = 0;
    for (const BenchCase& c : kBenchCases) {
        SetForegroundWindow(c.otherInFront ? other : key);
        std::vector<double> pluginTimes, bareTimes;
        // One untimed round first: the first calls into Wine's server and
        // the plug-in's first page faults are nobody's steady cost.
        TimeBatch([&] { c.plugin(plugin); }, key, c.eventsPerBatch);
        TimeBatch(c.bare, key, c.eventsPerBatch);
        // Rounds alternate which side goes first, so that drift on a shared
        // machine falls on both.
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2)
                bareTimes.push_back(TimeBatch(c.bare, key, c.eventsPerBatch));
            pluginTimes.push_back(TimeBatch([&] { c.plugin(plugin); }, key, c.eventsPerBatch));
            if (round % 2 == 0)
                bareTimes.push_back(TimeBatch(c.bare, key, c.eventsPerBatch));
        }
        double pluginNs = Median(pluginTimes);
        double bareNs = Median(bareTimes);
        double ratio = pluginNs / bareNs;
        worst = std::max(worst, ratio);
        std::printf("%-18s %8d %12.0f %12.0f %8.3f\n", c.name, c.eventsPerBatch, pluginNs, bareNs, ratio);
    }
    std::printf("bench: worst plugin/bare ratio %.3f over %u cases; dll %lu bytes, %d imports\n", worst,
        static_cast<unsigned>(sizeof kBenchCases / sizeof kBenchCases[0]), FileSize(module), CountImports(module));
    return 0;
}
