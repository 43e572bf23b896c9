#pragma once

// Test programs link their own update server address in place of the
// maker's: every processor created after this call checks for updates at
// http://127.0.0.1:port. Until a test calls it, checks go to a loopback port
// where nothing listens, so no test ever reaches outside this machine.

namespace quillfern::test
{

void pointUpdateChecksAt (int port);

} // namespace quillfern::test
