#pragma once

#include <QLoggingCategory>

// Fonts, symbols and the shared controls ("orvel.design").
Q_DECLARE_LOGGING_CATEGORY(lcDesign)
