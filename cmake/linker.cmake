# LLVM's lld links the test programs, whose debug sections are most of their size, several times
# faster than GNU ld; scripts/setup.sh installs it. Where it is missing the default linker is used.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" APP_HAVE_LLD)
if(APP_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
