function InitResources() end
function StartApplication() end
