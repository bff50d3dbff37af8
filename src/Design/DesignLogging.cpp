/*
 * Defines the category object that the header's declaration refers to.
 */
#include "Design/DesignLogging.h"

Q_LOGGING_CATEGORY(lcDesign, "orvel.design")
