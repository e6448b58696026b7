// The test fixture on the stand-in desktop; the plug-in is a shared module
// loaded with dlopen, so that every test starts from a freshly loaded one.
#include "fixture.h"

#include <desktop.h>

#include <dlfcn.h>
#include <stdexcept>

namespace fixture {
namespace {

void* module = nullptr;

void* Export(const char* name)
{
    void* address = dlsym(module, name);
    if (!address)
        throw std::runtime_error(std::string("the plug-in does not export ") + name);
    return address;
}

}

PluginExports LoadPlugin()
{
    standin::TakeCalls();
    module = dlopen(PLUGIN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    return ResolveExports(Export);
}

void FreePlugin()
{
    if (module)
        dlclose(module);
    module = nullptr;
}

HWND MakeWindow(const char* className, HWND owner)
{
    return standin::MakeWindow(className, owner);
}

void RemoveWindow(HWND window)
{
    standin::RemoveWindow(window);
}

void BringToFront(HWND window)
{
    standin::BringToFront(window);
}

HWND FrontWindow()
{
    return standin::FrontWindow();
}

void ShowNow(HWND window, int command)
{
    standin::Show(window, command);
}

ShowState StateOf(HWND window)
{
    return ShowState { standin::IsShown(window), standin::IsMinimized(window), standin::IsMaximized(window) };
}

std::vector<PostedMessage> TakeMessages(HWND window)
{
    return standin::TakeMessages(window);
}

std::vector<WindowCall> TakeCalls()
{
    return standin::TakeCalls();
}

void AnswerAboutBox(int result)
{
    standin::SetMessageBoxResult(result);
}

std::vector<AboutBox> TakeAboutBoxes()
{
    return standin::TakeAboutBoxes();
}

}
