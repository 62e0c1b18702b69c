// Game-statistics upload.
#pragma once

#define UPLOADGAMESTATS_INTERFACE_VERSION "ServerUploadGameStats001"

class IUploadGameStats
{
public:
	// Starts the upload connection at the end of server start-up.
	virtual void InitConnection() = 0;
	// Once per server frame.
	virtual void UpdateConnection() {}

protected:
	~IUploadGameStats() = default;
};
