/*
 * Both values come from macros fixed when the app is built.
 */
#include "platform/foundation/Bundle.h"

namespace platform {

QString Bundle::shortVersionString() { return QStringLiteral(TALVOR_VERSION); }
QString Bundle::identifier() { return QStringLiteral(TALVOR_APP_ID); }

}  // namespace platform
