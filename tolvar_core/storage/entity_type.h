#pragma once

#include <QtGlobal>

// Kinds of entity whose ids come from the persistent id counter. The values
// are stored in ID_COUNTER.ENTITY_TYPE; 4 is unused.
enum class EntityType : qint8 {
    User = 1,
    Room = 2,
    TextMessage = 3,
    Attachment = 5,
    LocalDataItem = 6,
};
