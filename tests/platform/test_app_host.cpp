// The app hosts: what the headless runtime reports, and the desktop's opener of addresses.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/desktop/app_host.h"
#include "platform/headless.h"

using namespace platform;

TEST(HeadlessAppHosts, ReachabilityAndOpeningAddresses) {
    HeadlessRuntime rt;
    EXPECT_EQ(rt.engine().reachability(), Reachability::ViaLocalAreaNetwork);
    rt.setReachable(false);
    EXPECT_EQ(rt.engine().reachability(), Reachability::NotReachable);

    // The desktop host starts the opener without a shell and collects it later.
    DesktopAppHost host("true");
    for (const char* refused :
         {"javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.c", "https://a.b/\nrm -rf"})
        EXPECT_FALSE(host.openUrl(refused)) << refused;
    EXPECT_EQ(host.runningChildren(), 0u);
    EXPECT_TRUE(host.openUrl("https://example.com/?q=a;b&c"));
    EXPECT_EQ(host.runningChildren(), 1u);
    for (int i = 0; i < 200 && host.runningChildren() > 0; ++i) {
        ::usleep(10000);
        host.reapChildren();
    }
    EXPECT_EQ(host.runningChildren(), 0u);
    EXPECT_FALSE(DesktopAppHost("no-such-opener-program").openUrl("https://example.com"));
}
