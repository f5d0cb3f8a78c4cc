# The build that users run, shared by tools/run.sh (which builds and starts it)
# and tools/test.sh (which builds it with warnings as errors and starts it
# under a virtual X server), so that CI always checks what users get.
KST_RELEASE_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DKST_BUILD_BENCH=OFF -DKST_BUILD_TESTS=OFF)
