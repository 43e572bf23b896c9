#pragma once

#include <functional>

namespace quillfern::render
{

// Runs work (index) for every index from 0 to count - 1 on up to numThreads
// threads of its own, and hands each finished index to deliver on the
// calling thread in index order, as soon as it and every one before it are
// done, so that what a batch prints does not depend on which file finished
// first. While the calling thread waits, idle is called about ten times a
// second. Once keepGoing answers false no further index is started, and
// those never started are not delivered.
void runInOrder (int count, int numThreads, const std::function<void (int)>& work,
                 const std::function<void (int)>& deliver, const std::function<void()>& idle,
                 const std::function<bool()>& keepGoing);

} // namespace quillfern::render
