// The update address the plug-in modules use: this program links the real one,
// not the loopback address every other test program puts in its place.
#include "update/UpdateCheck.h"
#include "update/UpdateServer.h"

#include <gtest/gtest.h>

namespace
{

TEST (UpdateAddress, IsHttpsAtTheConfiguredHost)
{
    EXPECT_EQ (quillfern::update::serverBaseAddress(), "https://" QUILLFERN_WEB_HOST);
    EXPECT_EQ (quillfern::update::updateCheckAddress (quillfern::update::serverBaseAddress(), "1.0.1"),
               "https://" QUILLFERN_WEB_HOST "/quillfern_update.php?v=1.0.1");
}

} // namespace
