list(APPEND APP_DOMAIN_TEST_SOURCES
    calendar_test.cpp
    schedule_test.cpp
    snapshot_test.cpp
)
