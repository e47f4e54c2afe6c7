namespace halcyra_placeholder {}
