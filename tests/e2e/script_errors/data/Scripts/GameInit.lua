-- No InitResources: calling it is reported like any script error.
function StartApplication()
  SampleBackground("0xFF304050")
  error("StartApplication failed & went on")
end
