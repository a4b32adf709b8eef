// The read-only rollback variables: the rollback frame, the confirmed
// frame, the current rollback event and its parameter, whether the game
// runs, and the API server.
#pragma once

#include <string>

// Registers the six variables, getters only; the registrar of the game
// variables calls it last.
void Rollback_InitVariables();
// "https://" and the API host, which the "api_env" parameter replaces.
std::string Rollback_ApiServer();
