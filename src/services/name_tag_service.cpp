#include "services/name_tag_service.h"

NameTagService::NameTagService()
{
    log.init(QStringLiteral("NameTagService"), QStringLiteral("initLog(): Ready to Log!"));
}
