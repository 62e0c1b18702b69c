// The client's push-away of its player from physics props: the props of the
// push-away collision group (17) found by the spatial partition around the
// player's box steer a user command away from them, as the server steers
// every command of a live player (see game_shared/physics/pushawaysteering.h
// for the push of one prop). Without a partition nothing is steered.
#pragma once

class C_BasePlayer;
class CUserCmd;

void PushAwayFromProps(C_BasePlayer *player, CUserCmd *command);
