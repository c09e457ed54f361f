# ICU, linked statically with only the data items our libraries use.
#
# Linked to the distribution's shared ICU, the executable would be tied to the one release that
# ships that soname (libicuuc.so.72 is Debian 12's; Debian 13 has 76, Fedora its own). The static
# archives carry no such tie; the full data archive would add about 30 MB, so the data is rebuilt
# here from the distribution's own with the items below alone. The web engine keeps its own shared
# ICU in the same process: `orvane_icu` links with --exclude-libs, so no ICU symbol of ours is
# exported (GTK's flags link with --export-dynamic) and none of the engine's lookups lands here.
# Every build links this copy, the unit tests' too, so the tests check the data that ships.

find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
string(REGEX MATCH "^[0-9]+" ICU_MAJOR "${ICU_VERSION}")

# The data items, each for what needs it. The character properties, case mapping, NFC and the
# property names are compiled into libicuuc itself. The URL Pattern regular expressions take
# ECMAScript's property escapes; of those, the emoji properties and Changes_When_NFKC_Casefolded
# are the ones whose data ICU loads at run time (the unit tests compile every one). The other
# items of ICU's data serve what neither the URL Standard nor ECMAScript asks for (names, layout
# and NFKC properties, converters, collation, locales).
set(ORVANE_ICU_DATA_ITEMS
    # Domain to ASCII: UTS #46 mapping and normalisation.
    uts46.nrm
    # \p{Emoji}, \p{Emoji_Presentation}, \p{Extended_Pictographic}, \p{Emoji_Component} ...
    uemoji.icu
    # \p{Changes_When_NFKC_Casefolded}.
    nfkc_cf.nrm)

foreach(archive uc i18n data)
  find_library(ORVANE_ICU_${archive}_ARCHIVE NAMES libicu${archive}.a REQUIRED
               HINTS ${ICU_INCLUDE_DIRS}/../lib)
endforeach()
find_program(ORVANE_ICUPKG icupkg PATHS /usr/sbin REQUIRED)
find_program(ORVANE_GENCCODE genccode PATHS /usr/sbin REQUIRED)

# ICU names its data package and the data's entry point after its major version and byte order.
set(icu_data_name icudt${ICU_MAJOR}l)
set(icu_dir ${CMAKE_BINARY_DIR}/icu)
execute_process(COMMAND ${CMAKE_AR} t ${ORVANE_ICU_data_ARCHIVE}
                OUTPUT_VARIABLE icu_data_member OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE ";" "\n" icu_item_lines "${ORVANE_ICU_DATA_ITEMS}")
file(CONFIGURE OUTPUT ${icu_dir}/items.txt CONTENT "${icu_item_lines}\n")

# The distribution's data archive holds the whole package as one read-only section; it is taken
# out as a package file, the items are extracted from it and packed again, and the new package
# becomes an assembly source whose symbol libicuuc looks up (the engine's ICU must never find it:
# see --exclude-libs below).
set(icu_data_source ${icu_dir}/${icu_data_name}_dat.S)
add_custom_command(
  OUTPUT ${icu_data_source}
  COMMAND ${CMAKE_COMMAND} -E rm -rf full items package
  COMMAND ${CMAKE_COMMAND} -E make_directory full items package
  # Extracted from inside its folder: not every archiver takes --output (LLVM's 14 does not).
  COMMAND ${CMAKE_COMMAND} -E chdir full ${CMAKE_AR} x ${ORVANE_ICU_data_ARCHIVE} ${icu_data_member}
  COMMAND ${CMAKE_OBJCOPY} -O binary --only-section=.rodata full/${icu_data_member}
          full/${icu_data_name}.dat
  COMMAND ${ORVANE_ICUPKG} -x items.txt -d items full/${icu_data_name}.dat
  COMMAND ${ORVANE_ICUPKG} -tl -a items.txt -s items new package/${icu_data_name}.dat
  COMMAND ${ORVANE_GENCCODE} -q -a gcc -e icudt${ICU_MAJOR} -d . package/${icu_data_name}.dat
  COMMAND ${CMAKE_COMMAND} -E rm -rf full items
  DEPENDS ${ORVANE_ICU_data_ARCHIVE} ${icu_dir}/items.txt
  WORKING_DIRECTORY ${icu_dir}
  COMMENT "Cutting ICU's data down to ${ORVANE_ICU_DATA_ITEMS}"
  VERBATIM)

enable_language(ASM)
add_library(orvane_icudata STATIC ${icu_data_source})

add_library(orvane_icu_uc STATIC IMPORTED)
set_target_properties(orvane_icu_uc PROPERTIES
  IMPORTED_LOCATION ${ORVANE_ICU_uc_ARCHIVE}
  INTERFACE_INCLUDE_DIRECTORIES "${ICU_INCLUDE_DIRS}"
  INTERFACE_LINK_LIBRARIES "orvane_icudata;${CMAKE_DL_LIBS}")
add_library(orvane_icu_i18n STATIC IMPORTED)
set_target_properties(orvane_icu_i18n PROPERTIES
  IMPORTED_LOCATION ${ORVANE_ICU_i18n_ARCHIVE}
  INTERFACE_LINK_LIBRARIES orvane_icu_uc)

# What our libraries link: both ICU libraries and the data, none of it exported. The ICU inline
# functions and template members that our objects instantiate from ICU's headers (StringPiece,
# StringByteSink ...) would take the engine's calls just the same: whoever includes those headers
# compiles with hidden visibility.
add_library(orvane_icu INTERFACE)
target_link_libraries(orvane_icu INTERFACE orvane_icu_i18n orvane_icu_uc)
get_filename_component(uc_name ${ORVANE_ICU_uc_ARCHIVE} NAME)
get_filename_component(i18n_name ${ORVANE_ICU_i18n_ARCHIVE} NAME)
target_link_options(orvane_icu INTERFACE
                    "LINKER:--exclude-libs,${uc_name}:${i18n_name}:liborvane_icudata.a")
target_compile_options(orvane_icu INTERFACE -fvisibility=hidden -fvisibility-inlines-hidden)
