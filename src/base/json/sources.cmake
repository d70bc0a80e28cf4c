# Sources of the JSON layer, relative to src/base.
list(APPEND APP_BASE_SOURCES
    json/errors.cpp
    json/field_codecs.cpp
    json/float_format.cpp
    json/record_reader.cpp
    json/text_reader.cpp
    json/value_reader.cpp
    json/value_walker.cpp
    json/writer.cpp
)
