#pragma once

// The whole JSON layer: parse_value (value_reader.hpp), the Reader interface and its two sources,
// field codecs, record declarations (record.hpp, start there) and the compact writer.

#include "base/json/errors.hpp"
#include "base/json/field_codecs.hpp"
#include "base/json/float_format.hpp"
#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/text_reader.hpp"
#include "base/json/value_reader.hpp"
#include "base/json/value_walker.hpp"
#include "base/json/writer.hpp"
