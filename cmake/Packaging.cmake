# Installs the program as a desktop program (the executable, its menu entry, its icon in the
# hicolor theme at the usual sizes, its AppStream description) and packs the same files as a
# Debian package: cmake --install build, or cpack --config build/CPackConfig.cmake.
include(GNUInstallDirs)

if(TARGET orlu)
  install(TARGETS orlu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/data/orlu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/data/com.orlu.app.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${CMAKE_SOURCE_DIR}/data/icons/orlu-${size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME orlu.png)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/orlu.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orlu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ORLU")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "translates the text of a running game over its window")
set(CPACK_PACKAGE_DESCRIPTION "ORLU lays a transparent overlay over the screen, reads a marked rectangle of a game's\ntext with on-device OCR (Tesseract), translates it and shows the translation over the game.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ORLU developers <orlu@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program opens at run time rather than links (Tesseract on the first reading,
# libcurl on the first request), the recognizers of the offered languages (an installed
# package may not install packs itself: apt owns the system), the fonts of the translated
# scripts and of the error texts' emoji, and the folder opener.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libtesseract5, libcurl4, tesseract-ocr-eng, tesseract-ocr-jpn, tesseract-ocr-kor, tesseract-ocr-chi-sim, tesseract-ocr-chi-tra, tesseract-ocr-tha, fonts-noto-cjk, fonts-tlwg-loma-otf, fonts-noto-color-emoji, xdg-utils")
include(CPack)

if(ORLU_BUILD_TESTS AND TARGET orlu)
  add_test(NAME install_files COMMAND ${CMAKE_SOURCE_DIR}/tests/packaging/check_install.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install_files PROPERTIES LABELS unit)
endif()
