#include "server/ai_nav/ainetworkmanager.h"

bool CAI_NetworkManager::gm_bEditMode = false;
CAI_NetworkManager *g_pAINetworkManager = nullptr;
