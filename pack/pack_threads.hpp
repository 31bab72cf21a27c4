// Whether this build's C++ library runs threads: ZOF_PACK_THREADS is 1 where
// std::thread, std::mutex and std::condition_variable work, 0 where they do
// not (the i686 zof.exe of the win32 thread model). The packer's worker
// threads test it and run their work inline without them.
#pragma once
#include <thread>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#define ZOF_PACK_THREADS 1
#include <condition_variable>
#include <mutex>
#else
#define ZOF_PACK_THREADS 0
#endif
