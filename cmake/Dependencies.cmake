# Third-party libraries. Everything comes from Debian packages or from the
# cache folder that ./dev fills (VELMORA_THIRD_PARTY); nothing is vendored.

set(VELMORA_THIRD_PARTY "$ENV{HOME}/.cache/velmora/third_party" CACHE PATH
    "Folder with the third-party sources fetched by ./dev")

if(WIN32)
  # Header-only libraries are shared with the native build: expose just their
  # folders from the host's include tree so no Linux header leaks in.
  set(_xinc "${CMAKE_BINARY_DIR}/host-headers")
  file(MAKE_DIRECTORY "${_xinc}")
  foreach(_dir fmt nlohmann)
    if(NOT EXISTS "/usr/include/${_dir}")
      message(FATAL_ERROR "/usr/include/${_dir} is missing; run ./dev to install the packages")
    endif()
    if(NOT EXISTS "${_xinc}/${_dir}")
      file(CREATE_LINK "/usr/include/${_dir}" "${_xinc}/${_dir}" SYMBOLIC)
    endif()
  endforeach()
  add_library(velmora_fmt INTERFACE)
  target_include_directories(velmora_fmt SYSTEM INTERFACE "${_xinc}")
  target_compile_definitions(velmora_fmt INTERFACE FMT_HEADER_ONLY=1)
  add_library(velmora_json INTERFACE)
  target_include_directories(velmora_json SYSTEM INTERFACE "${_xinc}")

  # Voice: Opus and libsodium, compiled static for i686 by ./dev from Debian's
  # source packages (the versions of the native packages) into the cache folder.
  set(_mingw "${VELMORA_THIRD_PARTY}/mingw")
  foreach(_file lib/libopus.a include/opus/opus.h lib/libsodium.a include/sodium.h)
    if(NOT EXISTS "${_mingw}/${_file}")
      message(FATAL_ERROR "${_mingw}/${_file} is missing: the Windows build of Opus and libsodium "
                          "has not been made; run ./dev setup to build them")
    endif()
  endforeach()
  # Opus is built with _FORTIFY_SOURCE, whose checked copies live in GCC's
  # libssp (linked static, like the rest of the runtime).
  add_library(velmora_opus STATIC IMPORTED)
  set_target_properties(velmora_opus PROPERTIES
    IMPORTED_LOCATION "${_mingw}/lib/libopus.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_mingw}/include/opus"
    INTERFACE_LINK_LIBRARIES ssp)
  # libsodium's header expects SODIUM_STATIC from every user of its static
  # library (without it, Microsoft's compiler would take its functions for
  # DLL imports). Its random bytes come from RtlGenRandom (advapi32's
  # SystemFunction036).
  add_library(velmora_sodium STATIC IMPORTED)
  set_target_properties(velmora_sodium PROPERTIES
    IMPORTED_LOCATION "${_mingw}/lib/libsodium.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_mingw}/include"
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
    INTERFACE_LINK_LIBRARIES advapi32)
else()
  find_package(fmt 9 REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  find_package(Threads REQUIRED)
  add_library(velmora_fmt INTERFACE)
  target_link_libraries(velmora_fmt INTERFACE fmt::fmt)
  add_library(velmora_json INTERFACE)
  target_link_libraries(velmora_json INTERFACE nlohmann_json::nlohmann_json)

  # Voice: Opus and libsodium from Debian's development packages.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELMORA_OPUS REQUIRED IMPORTED_TARGET opus)
  pkg_check_modules(VELMORA_SODIUM REQUIRED IMPORTED_TARGET libsodium)
  add_library(velmora_opus INTERFACE)
  target_link_libraries(velmora_opus INTERFACE PkgConfig::VELMORA_OPUS)
  add_library(velmora_sodium INTERFACE)
  target_link_libraries(velmora_sodium INTERFACE PkgConfig::VELMORA_SODIUM)
endif()

if(NOT EXISTS "${VELMORA_THIRD_PARTY}/imgui/imgui.h")
  message(FATAL_ERROR "Dear ImGui sources not found in ${VELMORA_THIRD_PARTY}; run ./dev to fetch them")
endif()
if(NOT EXISTS "${VELMORA_THIRD_PARTY}/miniaudio/miniaudio.h")
  message(FATAL_ERROR "miniaudio not found in ${VELMORA_THIRD_PARTY}; run ./dev to fetch it")
endif()

# miniaudio, compiled once; its configuration changes the layout of its
# structures, so every user of the header gets it too. Windows keeps
# miniaudio's own back ends; elsewhere devices exist only in the simulated
# process, on the custom back end (the null one stands by for tests).
add_library(velmora_miniaudio STATIC "${CMAKE_SOURCE_DIR}/Source/Shared/Voice/MiniaudioImplementation.c")
target_include_directories(velmora_miniaudio SYSTEM PUBLIC "${VELMORA_THIRD_PARTY}/miniaudio")
target_compile_definitions(velmora_miniaudio PUBLIC MA_NO_RESOURCE_MANAGER MA_NO_NODE_GRAPH MA_NO_ENGINE)
if(WIN32)
  target_compile_definitions(velmora_miniaudio PUBLIC MA_NO_DECODING MA_NO_ENCODING)
else()
  target_compile_definitions(velmora_miniaudio PUBLIC MA_ENABLE_ONLY_SPECIFIC_BACKENDS MA_ENABLE_CUSTOM MA_ENABLE_NULL)
  target_link_libraries(velmora_miniaudio PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
endif()
target_compile_options(velmora_miniaudio PRIVATE -w)

# Dear ImGui's core, compiled for each target with the client's configuration
# (its assertions go to the client's break handlers).
set(_imgui "${VELMORA_THIRD_PARTY}/imgui")
add_library(velmora_imgui STATIC
  "${_imgui}/imgui.cpp" "${_imgui}/imgui_draw.cpp" "${_imgui}/imgui_tables.cpp" "${_imgui}/imgui_widgets.cpp")
target_include_directories(velmora_imgui SYSTEM PUBLIC "${_imgui}")
target_include_directories(velmora_imgui PUBLIC "${CMAKE_SOURCE_DIR}/Source")
target_compile_definitions(velmora_imgui PUBLIC "IMGUI_USER_CONFIG=\"Client/Private/Rendering/ImGuiConfig.h\"")
target_compile_options(velmora_imgui PRIVATE -w)

if(WIN32)
  # Dear ImGui's back ends for the game: the Direct3D 9 renderer and the Win32
  # platform, with the core's configuration. The platform back end calls
  # dwmapi (alpha compositing) and gdi32 (a monitor's DPI) and loads XInput
  # itself at run time; the renderer only calls the device it is given.
  add_library(velmora_imgui_backends STATIC
    "${_imgui}/backends/imgui_impl_dx9.cpp" "${_imgui}/backends/imgui_impl_win32.cpp")
  target_link_libraries(velmora_imgui_backends PUBLIC velmora_imgui dwmapi gdi32)
  target_compile_options(velmora_imgui_backends PRIVATE -w)
endif()
