/*
 * Gives the client panels' post-paint hook a body that does nothing.
 */
#include "client/view/viewrender_standins.h"

#include "client/core/calljournal.h"

void ClientPanels_PostPaint()
{
}
