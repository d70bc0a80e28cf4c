#include "domain/calendar_document.hpp"

namespace app::domain {

namespace {

// Kept byte for byte as the maintainers store the file: CR LF line ends and a trailing line end. Each
// line is its own literal so the line ends stay visible and no editor or checkout can rewrite them.
constexpr std::string_view kNationalCalendarDocument
    = "{\r\n"
      "  \"verifiedYears\": [2026],\r\n"
      "  \"restDays\": [\r\n"
      "    \"2026-01-01\", \"2026-01-02\", \"2026-01-03\",\r\n"
      "    \"2026-02-15\", \"2026-02-16\", \"2026-02-17\", \"2026-02-18\", \"2026-02-19\", \"2026-02-20\", "
      "\"2026-02-21\", \"2026-02-22\", \"2026-02-23\",\r\n"
      "    \"2026-04-04\", \"2026-04-05\", \"2026-04-06\",\r\n"
      "    \"2026-05-01\", \"2026-05-02\", \"2026-05-03\", \"2026-05-04\", \"2026-05-05\",\r\n"
      "    \"2026-06-19\", \"2026-06-20\", \"2026-06-21\",\r\n"
      "    \"2026-09-25\", \"2026-09-26\", \"2026-09-27\",\r\n"
      "    \"2026-10-01\", \"2026-10-02\", \"2026-10-03\", \"2026-10-04\", \"2026-10-05\", \"2026-10-06\", "
      "\"2026-10-07\"\r\n"
      "  ],\r\n"
      "  \"workDays\": [\"2026-01-04\", \"2026-02-14\", \"2026-02-28\", \"2026-05-09\", \"2026-09-20\", "
      "\"2026-10-10\"],\r\n"
      "  \"sources\": [\r\n"
      "    {\r\n"
      "      \"year\": 2026,\r\n"
      "      \"title\": \"国务院办公厅关于2026年部分节假日安排的通知\",\r\n"
      "      \"documentNumber\": \"国办发明电〔2025〕7号\",\r\n"
      "      \"url\": \"https://www.gov.cn/zhengce/zhengceku/202511/content_7047091.htm\",\r\n"
      "      \"published\": \"2025-11-04\",\r\n"
      "      \"verifiedAt\": \"2026-11-03\"\r\n"
      "    }\r\n"
      "  ]\r\n"
      "}\r\n";

} // namespace

std::string_view embedded_national_calendar_document()
{
    return kNationalCalendarDocument;
}

} // namespace app::domain
