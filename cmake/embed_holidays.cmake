# cmake -DOUTPUT=<file.cpp> -DINPUTS=<a.json;b.json...> -P embed_holidays.cmake
#
# Writes the C++ source of shipped_holiday_years(): each year's file, named
# after its year, as it is.
set(text "// Generated from resources/holidays by cmake/embed_holidays.cmake.\n")
string(APPEND text "#include \"storage/shippedholidays.h\"\n\nnamespace {\n")
string(APPEND text "constexpr ShippedHolidayYear years[] = {\n")
foreach(input IN LISTS INPUTS)
  get_filename_component(year ${input} NAME_WE)
  if(NOT year MATCHES "^[0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "${input}: a holiday file is named after its year, as 2024.json")
  endif()
  file(READ ${input} json)
  string(FIND "${json}" ")json\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds the raw string's end )json\"")
  endif()
  string(APPEND text "    {${year}, R\"json(${json})json\"},\n")
endforeach()
string(APPEND text "};\n}  // namespace\n\n")
string(APPEND text "std::span<const ShippedHolidayYear> shipped_holiday_years() { return years; }\n")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
