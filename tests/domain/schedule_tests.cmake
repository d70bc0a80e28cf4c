list(APPEND APP_DOMAIN_TEST_SOURCES
    national_calendar_test.cpp
    schedule_test.cpp
    snapshot_test.cpp
)
