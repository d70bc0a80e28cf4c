# Holiday calendar, working day, income figures and the snapshot record.
list(APPEND APP_DOMAIN_SOURCES
    achievement_progress_json.cpp
    national_calendar.cpp
    calendar_document.cpp
    daylight_saving.cpp
    income.cpp
    schedule.cpp
    schedule_view.cpp
    snapshot_json.cpp
)
