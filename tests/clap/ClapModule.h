#pragma once

// A built CLAP module loaded as hosts load it: the file opened (dlopen, or
// LoadLibrary on Windows), `clap_entry` looked up, initialised with the
// module's path, and deinitialised before the file is closed.

#include <clap/clap.h>

#include <string>

namespace quillfern::test
{

class ClapModule
{
public:
    explicit ClapModule (const std::string& path);
    ~ClapModule();

    ClapModule (const ClapModule&) = delete;
    ClapModule& operator= (const ClapModule&) = delete;

    bool loaded() const noexcept { return factory != nullptr; }
    const std::string& error() const noexcept { return loadError; }

    const clap_plugin_entry_t& entry() const noexcept { return *clapEntry; }
    const clap_plugin_factory_t& plugins() const noexcept { return *factory; }
    // The one plug-in's descriptor, or null.
    const clap_plugin_descriptor_t* descriptor() const;

private:
    void* library = nullptr;
    const clap_plugin_entry_t* clapEntry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    bool initialised = false;
    std::string loadError;
};

// The module this build made (QUILLFERN_CLAP_MODULE), or an installed copy
// named by the environment variable of that name.
std::string clapModulePath();

} // namespace quillfern::test
