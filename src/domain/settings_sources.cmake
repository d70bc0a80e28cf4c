# Settings, their patches and the wallet, growth and equipment records.
list(APPEND APP_DOMAIN_SOURCES
    amount.cpp
    settings.cpp
    settings_effective.cpp
    settings_json.cpp
    settings_pet_name.cpp
    settings_validation.cpp
    wallet_records_json.cpp
)
