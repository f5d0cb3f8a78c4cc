# The system libraries the program stands on, all from Debian packages
# (installed by tools/setup.sh). Their headers are included as system headers
# so that their warnings do not count against our own code.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(PNG REQUIRED)
find_package(OpenGL REQUIRED)
find_package(glfw3 REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(KST_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(KST_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KST_UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(KST_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(KST_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
if(KST_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Dear ImGui 1.86 as Debian ships it: one static library holding the core,
# the GLFW and OpenGL 3 backends and the FreeType font builder.
find_library(KST_IMGUI_LIBRARY NAMES imgui REQUIRED)
find_library(KST_STB_LIBRARY NAMES stb REQUIRED)
add_library(kst_imgui INTERFACE)
target_include_directories(kst_imgui SYSTEM INTERFACE /usr/include/imgui /usr/include/imgui/backends)
target_link_libraries(kst_imgui INTERFACE ${KST_IMGUI_LIBRARY} ${KST_STB_LIBRARY} PkgConfig::KST_FREETYPE glfw OpenGL::GL ${CMAKE_DL_LIBS})
