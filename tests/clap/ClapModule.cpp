/*
 * Opens a plug-in library and takes it step by step from file to factory. Each step in the
 * constructor needs the one before, and the first to fail leaves its reason in `loadError` and
 * stops, so a factory is set only when all of them worked. The destructor undoes just the steps
 * that were reached, in reverse.
 */
#include "clap/ClapModule.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdlib>

namespace quillfern::test
{

namespace
{
    void* openLibrary (const std::string& path, std::string& error)
    {
#ifdef _WIN32
        auto* library = reinterpret_cast<void*> (LoadLibraryA (path.c_str()));
        if (library == nullptr)
            error = "LoadLibrary failed with error " + std::to_string (GetLastError());
#else
        // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at its first
        // call. RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded
        // later.
        auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            error = dlerror();
#endif
        return library;
    }

    const void* symbol (void* library, const char* name)
    {
#ifdef _WIN32
        return reinterpret_cast<const void*> (GetProcAddress (static_cast<HMODULE> (library), name));
#else
        return dlsym (library, name);
#endif
    }

    void closeLibrary (void* library)
    {
#ifdef _WIN32
        FreeLibrary (static_cast<HMODULE> (library));
#else
        dlclose (library);
#endif
    }
} // namespace

ClapModule::ClapModule (const std::string& path)
{
    library = openLibrary (path, loadError);
    if (library == nullptr)
        return;

    clapEntry = static_cast<const clap_plugin_entry_t*> (symbol (library, "clap_entry"));
    if (clapEntry == nullptr)
    {
        loadError = "no clap_entry";
        return;
    }
    if (! clap_version_is_compatible (clapEntry->clap_version))
    {
        loadError = "clap_entry's version is not compatible";
        return;
    }
    initialised = clapEntry->init (path.c_str());
    if (! initialised)
    {
        loadError = "clap_entry.init failed";
        return;
    }
    factory = static_cast<const clap_plugin_factory_t*> (clapEntry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        loadError = "no plug-in factory";
}

ClapModule::~ClapModule()
{
    // Skipped when `init` failed or was not reached. It must come before the close, which may
    // unmap the code it runs.
    if (initialised)
        clapEntry->deinit();
    if (library != nullptr)
        closeLibrary (library);
}

const clap_plugin_descriptor_t* ClapModule::descriptor() const
{
    // A module with no plug-in, or with two or more, gives null just as one that failed to load
    // does.
    return loaded() && factory->get_plugin_count (factory) == 1 ? factory->get_plugin_descriptor (factory, 0) : nullptr;
}

std::string clapModulePath()
{
    const char* other = std::getenv ("QUILLFERN_CLAP_MODULE");
    // A variable that is set but empty counts as unset, so the built module is used.
    return other != nullptr && *other != 0 ? other : QUILLFERN_CLAP_MODULE;
}

} // namespace quillfern::test
