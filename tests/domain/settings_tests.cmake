list(APPEND APP_DOMAIN_TEST_SOURCES
    settings_json_test.cpp
    settings_validation_test.cpp
    wallet_records_test.cpp
)
