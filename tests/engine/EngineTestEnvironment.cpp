// The engine test program's process set-up: the engine's start-up hooks run for the whole
// program, as the viewer runs them, so that code under test finds g_settings built. The
// global record's store is a scratch registry key and a scratch folder, so that nothing a
// test saves through it reaches the user's real settings.
#include "engine/CSettings.h"
#include "foundation/XStartup.h"
#include "tests/engine/SettingsTestStore.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static const XStartupHook kHooks[] = {
            {XSTARTUP_SETTINGS, InitSettingsGlobals, ExitSettingsGlobals},
        };
        m_startup.reset(new XStartupScope(kHooks, ARRAYSIZE(kHooks)));
        m_store.reset(new SettingsTestStore(false));
        m_store->Attach(g_settings);
    }
    void TearDown() override
    {
        m_startup.reset();
        m_store.reset();
    }

private:
    std::unique_ptr<XStartupScope> m_startup;
    std::unique_ptr<SettingsTestStore> m_store;
};

::testing::Environment* const s_environment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace
