#include "server/ai_behaviors/ai_talksemaphore.h"

CAI_TalkSemaphore g_AllyTalkSemaphore;
CAI_TalkSemaphore g_OtherTalkSemaphore;
