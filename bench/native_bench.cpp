// The plug-in's cost per event on the stand-in desktop, beside the bare
// stand-in calls that each event must make.
#include "bench_cases.h"

#include "desktop.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <cstdio>

namespace {

// Filled in once by main before a benchmark runs; Plugin hands it to each case's plug-in call.
PluginCalls plugin;
// Made anew by each Arrange, because Reset removes the previous window; Tidy takes the messages
// queued for it.
HWND keyWindow = nullptr;

// The stand-in keeps every message and call; they are let go in batches.
const int kIterationsPerTidy = 64;

// Called inside the timed loops of Plugin and Bare alike, so both sides pay for it at the same
// rate: 1000 iterations tidy 15 times, at 64, 128 and so on up to 960.
void Tidy()
{
    desktop::TakeMessages(keyWindow);
    desktop::TakeCalls();
}

// Runs before the timed loop, so its cost is not measured. The reset must come first, as it would
// remove the windows made here.
void Arrange(const BenchCase& c)
{
    desktop::Reset();
    HWND focus = desktop::MakeWindow(kFocusWindowClass, nullptr);
    keyWindow = desktop::MakeWindow(kKeyWindowClass, nullptr);
    HWND other = desktop::MakeWindow(kBenchOtherClass, nullptr);
    desktop::BringToFront(c.otherInFront ? other : keyWindow);
    (void)focus;
}

void Plugin(benchmark::State& state, const BenchCase* c)
{
    Arrange(*c);
    int n = 0;
    for (auto _ : state) {
        c->plugin(plugin);
        if (++n % kIterationsPerTidy == 0)
            Tidy();
    }
}

void Bare(benchmark::State& state, const BenchCase* c)
{
    Arrange(*c);
    int n = 0;
    for (auto _ : state) {
        c->bare();
        if (++n % kIterationsPerTidy == 0)
            Tidy();
    }
}

}

int main(int argc, char** argv)
{
    void* module = dlopen(PLUGIN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "bench: cannot load the plug-in: %s\n", dlerror());
        return 1;
    }
    std::printf("bench: plug-in %s\n", PLUGIN_MODULE_PATH);
    plugin.HandleKey = reinterpret_cast<HandleKeyFunction>(dlsym(module, "HandleKey"));
    plugin.AreYouInFocus = reinterpret_cast<AreYouInFocusFunction>(dlsym(module, "AreYouInFocus"));
    if (!plugin.HandleKey || !plugin.AreYouInFocus) {
        std::fprintf(stderr, "bench: the plug-in lacks HandleKey or AreYouInFocus\n");
        return 1;
    }
    for (const BenchCase& c : kBenchCases) {
        // The pointer to c is used only once the benchmarks run, after this loop has ended; it
        // stays valid because it points into the constant array kBenchCases, not at a copy.
        benchmark::RegisterBenchmark((std::string("plugin/") + c.name).c_str(), Plugin, &c);
        benchmark::RegisterBenchmark((std::string("bare/") + c.name).c_str(), Bare, &c);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
