# The asan preset instruments all of our code (not SQLite's) for address and undefined-behaviour faults.
if(APP_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# The thread sanitizer cannot be combined with the address sanitizer, so it has a build of its own
# (the "tsan" preset), which runs the tests of the code that shares state between threads.
option(APP_SANITIZE_THREAD "Build with the thread sanitizer" OFF)
if(APP_SANITIZE_THREAD)
    # g++ warns that the sanitizer does not model std::atomic_thread_fence, which asio's headers
    # use; the warning says nothing about our code, and with warnings as errors it stops the build.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    add_link_options(-fsanitize=thread)
endif()
