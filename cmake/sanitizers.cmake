# The asan preset instruments all of our code (not SQLite's) for address and undefined-behaviour faults.
if(APP_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
