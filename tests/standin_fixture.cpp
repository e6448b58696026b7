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

std::vector<PostedMessage> TakeMessages(HWND window)
{
    std::vector<PostedMessage> messages;
    for (const standin::Message& m : standin::TakeMessages(window))
        messages.push_back(PostedMessage { m.message, m.wParam, m.lParam });
    return messages;
}

std::vector<WindowCall> TakeCalls()
{
    std::vector<WindowCall> calls;
    for (const standin::Call& c : standin::TakeCalls())
        calls.push_back(WindowCall { c.function, c.className, c.titleGiven, c.window, c.value, c.wParam, c.lParam });
    return calls;
}

void AnswerAboutBox(int result)
{
    standin::SetMessageBoxResult(result);
}

std::vector<AboutBox> TakeAboutBoxes()
{
    std::vector<AboutBox> boxes;
    for (const standin::MessageBoxCall& c : standin::TakeMessageBoxCalls())
        boxes.push_back(AboutBox { c.owner, c.text, c.caption, c.type });
    return boxes;
}

}
