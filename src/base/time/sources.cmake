# Sources of the time core, relative to src/base.
list(APPEND APP_BASE_SOURCES
    time/local_date_time.cpp
    time/instant.cpp
    time/instant_json.cpp
    time/local_text.cpp
    time/rfc3339.cpp
    time/time_zone.cpp
)
