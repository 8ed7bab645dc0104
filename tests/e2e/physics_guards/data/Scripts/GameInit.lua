-- One level whose update runs one case of Levels/Guards.lua per frame.
function InitResources() end
function GetLevelResourcePath(name) return "data\\Levels\\" .. name end
function StartApplication() load_level("Guards", "data\\Scripts\\Levels\\Guards.lua") end
