-- A scripted screen's file that calls os.exit as it is run.
os.exit(10)
function CExiting() return {} end
