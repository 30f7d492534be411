# The title screen, as the game waits for the menu choice.
wait
