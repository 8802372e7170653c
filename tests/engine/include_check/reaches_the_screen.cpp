// Engine code as it must not be written: the include check names each line.
#include "modules/custom_button.h"
#include "platform/url_launcher.h"
#include "services/door_session.h"
#include "states/scan_history_model.h"
#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <QtGui/QImage>
