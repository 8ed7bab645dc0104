-- A scripted screen's file that changes Ann's value and ends the game as it is run.
ChangeAndExit()
function CExiting() return {} end
