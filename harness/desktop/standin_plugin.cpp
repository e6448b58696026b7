// The plug-in on the stand-in desktop: a shared module loaded with dlopen,
// so that every test starts from a freshly loaded one.
#include "plugin_module.h"
#include "desktop.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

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
    desktop::Reset();
    module = dlopen(PLUGIN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw std::runtime_error(std::string("cannot load the plug-in " PLUGIN_MODULE_PATH ": ") + dlerror());
    return ResolveExports(Export);
}

void FreePlugin()
{
    if (module)
        dlclose(module);
    module = nullptr;
}
