function InitResources() end
function StartApplication() Log("started") end
